// Zahlen in deutscher Schreibweise: 12.345,67
var decimalSeparator = ",";
var thousandsSeparator = ".";
