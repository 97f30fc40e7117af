// How numbers are written here: 12,345.67 in English and in Hebrew.
var decimalSeparator = ".";
var thousandsSeparator = ",";
