// Template tags come from the content and, through user settings, from
// users and servers: any text, with settings and texts that are themselves
// made of the input (so that values hold tags, cycles and nesting), must
// expand in bounded time to a text of bounded length. Only the font-size
// form may raise, with EConvertError.

#include "app/KvTemplates.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The input's lines after the first are key=value lines: "u:" keys are user
// settings, "a:" keys app settings, any other key a text.
class TInputSource : public TKvTemplateSource {
public:
    explicit TInputSource(const QStringList& aLines)
    {
        for (const QString& line : aLines) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0)
                continue;
            const QString key = line.left(equals);
            const QString value = line.mid(equals + 1);
            if (key.startsWith(QStringLiteral("u:")))
                fUser.insert(key.mid(2), value);
            else if (key.startsWith(QStringLiteral("a:")))
                fApp.insert(key.mid(2), value);
            else
                fTexts.insert(key, value);
        }
    }
    QString UserSetting(const QString& anId) override { return fUser.value(anId); }
    QString AppSetting(const QString& anId) override { return fApp.value(anId); }
    QString StoredText(const QString& anId) override { return fTexts.value(anId); }
    void Log(const QString&, const QString&) override {}

private:
    QHash<QString, QString> fUser, fApp, fTexts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool initialised = [] {
        TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QStringLiteral("de_DE"))));
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        return true;
    }();
    (void)initialised;

    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)).split(u'\n');
    TInputSource source(lines.mid(1));
    TKvTemplateExpander expander(source);
    try {
        if (expander.Parse(lines.first()).size() > TKvTemplateExpander::kMaxLength)
            std::abort();
    } catch (const EConvertError&) {
    }
    return 0;
}
