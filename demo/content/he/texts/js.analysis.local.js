// Numbers as Hebrew writes them: 12,345.67
function LocalNumber(x, decimals) {
  var text = Math.abs(x).toFixed(decimals);
  var parts = text.split(".");
  var whole = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  var sign = x < 0 && Number(text) !== 0 ? "-" : "";
  return sign + whole + (parts.length > 1 ? "." + parts[1] : "");
}
