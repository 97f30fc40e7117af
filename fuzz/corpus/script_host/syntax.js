var = ;
"unterminated
