var s = 'a\ud83d\ude00b\u00e9\u4e2d' + new Array(300).join('ab') + 'abb';
print(s.indexOf('abb'), s.lastIndexOf('ba', 40), s.indexOf('', 7), s.lastIndexOf(''));
print(s.includes('\ude00b'), s.split('ab').length, s.split('').length, s.split('b', 3));
print(s.replace('\u00e9', '$&$`$\''), s.replace('ab', function (m, at) { return at; }));
print('xyz'.indexOf('xyzw'), ''.split(''), ''.split('x'), 'aaa'.split('aa'));
