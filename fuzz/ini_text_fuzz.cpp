// Ini text is outside input (files, settings, session data): any bytes,
// decoded as a file is, must parse in both reading modes, survive every read
// and write, and write a text that reads back to itself.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTextEncoding.h"

#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exerciseSection(TZorvMemIniFile& aIni, const QString& aName)
{
    QStringList keys;
    aIni.ReadSection(aName, keys);
    TZorvMemIniFileSection* section = aIni.AddSection(aName);
    for (const QString& key : keys) {
        aIni.ReadString(aName, key, QString());
        aIni.ReadInteger(aName, key, 0);
        aIni.ReadFloat(aName, key, 0);
        aIni.ReadDateTime(aName, key, 0);
        section->ReadBool(key, false);
        try {
            aIni.ReadBool(aName, key, false);
        } catch (const EConvertError&) {
        }
    }
    // Keys the text cannot hold are refused on writing, and only on writing.
    keys.removeIf([](const QString& aKey) { return !TZorvMemIniFile::IsPlainKey(aKey); });
    if (keys.isEmpty())
        return;
    aIni.WriteString(aName, keys.first(), QStringLiteral("x"));
    aIni.WriteFloat(aName, keys.last(), 1.5);
    section->WriteInteger(keys.first(), 7);
    aIni.DeleteKey(aName, keys.last());
    aIni.WriteString(aName, keys.first(), QString());
}

// Any text as a value, and as a section name, keeps its one line and reads
// back as it was, in either reading mode.
void checkTextKeepsItsLine(const QString& aText)
{
    if (aText.isEmpty())
        return;
    TZorvMemIniFile values;
    values.WriteString(QStringLiteral("s"), QStringLiteral("k"), aText);
    TZorvMemIniFile names;
    names.WriteString(aText, QStringLiteral("k"), QStringLiteral("v"));
    for (const bool hungry : {false, true}) {
        TZorvMemIniFile again;
        again.SetHungryRead(hungry);
        again.SetAsString(values.AsString());
        if (again.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()) != aText)
            std::abort();
        again.SetAsString(names.AsString());
        QStringList read;
        again.ReadSections(read);
        if (read != QStringList{aText} || again.ReadString(aText, QStringLiteral("k"), QString()) != u"v")
            std::abort();
    }
}

QString writtenText(const QString& aText, bool aHungry)
{
    TZorvMemIniFile ini;
    ini.SetHungryRead(aHungry);
    ini.SetAsString(aText);
    return ini.AsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool initialised = [] {
        TFormatSettings::InitUser();
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        TZorvTextCompare::ResetLocale();
        return true;
    }();
    (void)initialised;

    const QString text = TZorvTextEncoding::DecodeText(QByteArray(reinterpret_cast<const char*>(aData), aSize));
    checkTextKeepsItsLine(text);
    TZorvDualIniFile dual;
    dual.OverrideIniFile().SetHungryRead(true);
    for (TZorvMemIniFile* ini : {&dual.DefaultIniFile(), &dual.OverrideIniFile()}) {
        ini->SetAsString(text);
        const QString once = ini->AsString();
        if (writtenText(once, ini->HungryRead()) != once)
            std::abort();
    }

    QStringList names;
    dual.OverrideIniFile().ReadSections(names);
    for (const QString& name : names) {
        QStringList lines;
        dual.ReadSectionValues(name, lines, true);
        dual.ReadString(name, name, QString());
    }
    for (TZorvMemIniFile* ini : {&dual.DefaultIniFile(), &dual.OverrideIniFile()}) {
        names.clear();
        ini->ReadSections(names);
        for (const QString& name : names)
            exerciseSection(*ini, name);
        ini->AsString();
    }
    return 0;
}
