#pragma once
// Reads the demo's readable sources into the content database. The layout
// (see demo/README.md):
//   content/<lang>/            "all" for rows that serve every language, else a language code
//     appsettings.txt, texts.txt, options.txt   short values, one id=value line each
//     appsettings/, texts/     one file per long value; the id is the file name without its last extension
//     documents/               one file per document; the id is the file name
//   content/all/www/           web files; the id is the path below www
//   icons/*.svg, icons/aliases.txt   icons, and further ids drawn by an existing icon
//   pictures/*.svg, pictures/thumbs.txt   images, and the ids that also get a thumbnail
//   dklangs/<lang>.ini         the program's caption translations
// Every failure raises EDemoContentError naming the source.

#include <QString>

class TContentDatabase;

void AddContent(TContentDatabase& aDb, const QString& aDemoFolder);
