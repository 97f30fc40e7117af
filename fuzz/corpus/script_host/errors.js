try { new Topic(); } catch (e) { print(e.name + e.message + e.lineNumber); }
try { new KnowledgeBase("$00000002"); } catch (e) { print(e.message); }
try { Object.getOwnPropertyDescriptor(Topic.prototype, "Name").get.call(kb); } catch (e) { print(e); }
var o = {}; Object.defineProperty(o, "x", {get: function () { return this.x; }});
try { o.x; } catch (e) { print(e); }
Duktape.fin(goal)(goal);
goal.Name;
