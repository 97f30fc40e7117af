// Shared by every analysis of the home energy check: each analysis's set-up
// runs it, so its functions build that analysis's pages. An included script
// is expanded before it runs, so template tags are put together here
// (Tag) rather than written out.

function Tag(key) {
  return "<" + "$" + key + " />";
}

// A text of the content in the current language.
function T(id) {
  return parse(Tag(id));
}

function Html(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function BeginPage(kind) {
  println('<body class="' + parse(Tag("app.class.body")) + ' ' + kind + '"' + (UsingRTL() ? ' dir="rtl"' : '') + '>');
  println('<div class="page">');
}

function EndPage() {
  println('</div>');
  println('</body>');
}

// A truth value runs from -1 to +1; a topic without a value reports none.
function IsTruth(x) {
  return typeof x === "number" && x >= -1 && x <= 1;
}

function IsNumber(x) {
  return typeof x === "number" && Math.abs(x) < 1e300;
}

// A number with the separators that js.analysis.local sets for the language.
function LocalNumber(x, decimals) {
  var text = Math.abs(x).toFixed(decimals);
  var parts = text.split(".");
  var whole = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, thousandsSeparator);
  var sign = x < 0 && Number(text) !== 0 ? "-" : "";
  return sign + whole + (parts.length > 1 ? decimalSeparator + parts[1] : "");
}

function Level(x) {
  if (x > 0.33) {
    return "good";
  }
  return x < -0.33 ? "poor" : "fair";
}

function AnsweredCount() {
  var n = 0;
  for (var i = 0; i < dataTopics.length; i++) {
    if (dataTopics[i].Value !== "") {
      n++;
    }
  }
  return n;
}

function PrintTopicList(list) {
  println('<ul>');
  for (var i = 0; i < list.length; i++) {
    println('<li><b>' + Html(list[i].DisplayName) + '</b><br /><span class="muted">' + Html(list[i].Hint) + '</span></li>');
  }
  println('</ul>');
}

function PrintDefaultIntro() {
  BeginPage("intro");
  print("h1", meta("title"));
  print("p", T("vocab.page.intro.questions").replace("%d", dataTopics.length));
  print("h2", T("vocab.page.intro.results_about"));
  PrintTopicList(resultTopics);
  println('<p class="next"><a id="NextPage()"><img src="gui_imgRightArrow" />' + T("vocab.page.start") + '</a></p>');
  EndPage();
}

function PrintDefaultResults() {
  BeginPage("results");
  print("h1", meta("title"));
  println('<table class="results ' + pageStyle + '">');
  for (var i = 0; i < resultTopics.length; i++) {
    var value = resultTopics[i].Value;
    println('<tr><td>' + Html(resultTopics[i].DisplayName) + '</td><td class="number">' +
            (value !== "" ? Html(value) : T("vocab.results.no_value")) + '</td></tr>');
  }
  println('</table>');
  EndPage();
}
