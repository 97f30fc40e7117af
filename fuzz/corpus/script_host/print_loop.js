var s = new Array(100001).join("x");
while (true) print(s);
