var a = [];
while (true) a.push(new Device());
