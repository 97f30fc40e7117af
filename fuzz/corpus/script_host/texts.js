print("\u2028 \ud800 😀 \\ \" \n");
throw {toString: function () { throw 1; }};
