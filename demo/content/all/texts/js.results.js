// The results pages of the energy check and of its report: goal bars drawn
// by the program, figures, the first step and the answers given.

// The members of the group "First step", in its order.
var priorities = [topics["Priority insulation"], topics["Priority heating"], topics["Priority electricity"],
                  topics["Priority hot water"]];

// A level, like the first step, means little while most of the answers a
// result rests on are missing: until then the row says so instead.
var enoughAnswersBelow = 0.6;

function HasEnoughAnswers(topic) {
  return topic.dd < enoughAnswersBelow;
}

function LevelText(topic) {
  var x = topic.xx;
  if (!IsTruth(x)) {
    return '';
  }
  if (!HasEnoughAnswers(topic)) {
    return '<span class="muted">' + T("vocab.results.level.not_enough") + '</span>';
  }
  return '<span class="level ' + Level(x) + '">' + T("vocab.results.level." + Level(x)) + '</span>';
}

function GoalBar(topic, style) {
  var x = topic.xx;
  if (!IsTruth(x)) {
    return '<span class="muted">' + T("vocab.results.no_value") + '</span>';
  }
  var dd = Math.min(1, Math.max(0, topic.dd));
  return '<img src="goalbar|' + style + '|' + x.toFixed(3) + '|' + dd.toFixed(3) + '.kv" />';
}

function PrintGoalRows(list, style) {
  println('<table class="results ' + pageStyle + '">');
  for (var i = 0; i < list.length; i++) {
    println('<tr><td>' + Html(list[i].DisplayName) + '</td><td class="bar">' + GoalBar(list[i], style) +
            '</td><td>' + LevelText(list[i]) + '</td></tr>');
  }
  println('</table>');
}

function PrintFigureRows(list) {
  println('<table class="results ' + pageStyle + '">');
  for (var i = 0; i < list.length; i++) {
    var x = list[i].xx;
    var figure = IsNumber(x) ? LocalNumber(x, 0) : '<span class="muted">' + T("vocab.results.no_value") + '</span>';
    println('<tr><td>' + Html(list[i].DisplayName) + '</td><td class="number">' + figure + '</td></tr>');
  }
  println('</table>');
}

// The group names its strongest priority by position; it means little
// before most questions are answered.
function PrintFirstStep() {
  var step = topics["First step"];
  var position = step.xx;
  println('<div class="box first-step">');
  print("h2", Html(step.DisplayName));
  if (position >= 1 && position <= priorities.length && HasEnoughAnswers(topics["Home is energy efficient"])) {
    var chosen = priorities[position - 1];
    print("p", '<b>' + Html(chosen.DisplayName) + '</b>');
    print("p", Html(chosen.Hint));
  } else {
    print("p", T("vocab.results.first_step_unknown"));
  }
  println('</div>');
}

// A document of the knowledge base by its title in the current language;
// DocNames gives the key, its original title.
function DocTitle(key) {
  var title = T("kb.doc." + key);
  return title !== "" ? title : key;
}

function AnswerText(topic) {
  if (topic.Value !== "") {
    return Html(topic.Value);
  }
  if (topic.IsIgnored) {
    return T("vocab.results.ignored");
  }
  var text = topic.IsSkipped ? T("vocab.results.skipped") : T("vocab.results.no_value");
  if (topic.IsRequired) {
    text += ' <span class="poor">' + T("vocab.results.required") + '</span>';
  }
  return '<span class="muted">' + text + '</span>';
}

function PrintAnswers() {
  print("h2", T("vocab.results.answers"));
  println('<table class="results answers ' + pageStyle + '">');
  for (var i = 0; i < dataTopics.length; i++) {
    var topic = dataTopics[i];
    var link = topic.HasHyperLink ? ' <a id="ShowDocument(' + topic.HyperLink + ')"><img src="gui_imgInfo" /></a>' : '';
    println('<tr><td>' + Html(topic.DisplayName) + link + '</td><td>' + AnswerText(topic) + '</td></tr>');
  }
  println('</table>');
}

function PrintEnergyResults(style) {
  BeginPage("results");
  print("h1", T("vocab.results.heading"));
  print("p", T("vocab.results.satisfaction").replace("%1", AnsweredCount()).replace("%2", dataTopics.length));
  PrintGoalRows([topics["Home is energy efficient"], topics["Building keeps the heat"],
                 topics["Heating runs efficiently"], topics["Electricity use is modest"],
                 topics["Hot water use is sparing"]], style);
  PrintFirstStep();
  print("h2", T("vocab.results.figures"));
  PrintFigureRows([topics["Heating energy per square metre"], topics["Yearly energy cost"],
                   topics["Yearly CO2 emissions"]]);
  var docs = topics["Home is energy efficient"].DocNames;
  if (docs.length > 0) {
    var titles = [];
    for (var i = 0; i < docs.length; i++) {
      titles.push(DocTitle(docs[i]));
    }
    print("p", '<span class="muted">' + T("vocab.results.background") + ' ' + Html(titles.join(", ")) + '</span>');
  }
  PrintAnswers();
  println('<p class="next noprint"><a id="PrintAnalysisResults()"><img src="gui_imgPrint" />' + T("vocab.results.print") +
          '</a> <a id="PdfAnalysisResults()"><img src="gui_imgPdf" />' + T("vocab.results.pdf") + '</a></p>');
  EndPage();
}

// The compact report that goes with the session data to the data server.
function PrintReport() {
  var prices = ["price_gas", "price_oil", "price_wood", "price_electricity"];
  BeginPage("report");
  print("h1", meta("title"));
  print("p", Html(kb.DisplayName) + ', ' + parse(Tag("calc.date.aslocalized")));
  PrintGoalRows([resultTopics[0]], option("bar style", "fuzzystoplight"));
  PrintFigureRows(resultTopics.slice(1));
  print("h2", T("vocab.report.prices"));
  println('<table class="results compact">');
  for (var i = 0; i < prices.length; i++) {
    println('<tr><td>' + T("vocab.report." + prices[i]) + '</td><td class="number">' +
            LocalNumber(kb.GetConstant(prices[i]), 2) + ' €/kWh</td></tr>');
  }
  println('</table>');
  PrintAnswers();
  println('<!-- ' + Html(kb.Name) + ', ' + device.OS + ' -->');
  EndPage();
}
