var device = new Device();
resultTopics = [];
resultTopics.push(goal);
println("h2", "Results on " + device.OS);
for (var i = 0; i < resultTopics.length; i++) {
  var t = resultTopics[i];
  println("p", t.Name + ": " + t.Value + " (" + t.xx + ", " + t.dd + ")");
}
print(data.Name, data.IsSkipped, data.IsIgnored, data.IsRequired, data.ID, data.Hint, data.DocNames);
kb.SetConstant("c", "2,5");
print(kb.GetConstant("c"), kb.GetConstant("none"), kb.Name, kb.DocNames.length, goal.xName());
kb.ClearData();
