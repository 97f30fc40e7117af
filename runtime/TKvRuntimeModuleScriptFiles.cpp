// Script commands that reach files: session variables saved to and loaded
// from files of the session folder, and opening a file or address with the
// desktop's program. Names come from scripts, whose parameters may be
// variables a form or a server set, so a variables file is a plain base name
// inside the session folder, and ShellExecute opens only files of the
// module's own folder or http(s) addresses, with an argument vector and
// never a shell, and only while the host allows it.

#include "engine/uKVEng_Exceptions.h"
#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvProtectedStore.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeScriptLine.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QString kVariablesSection = QStringLiteral("SESSION_VARIABLES");

// aName's canonical path when it names an existing file (or folder) inside
// the folder of aModuleFile, links followed; empty otherwise. The folder
// itself counts as inside.
QString insideModuleFolder(const QString& aModuleFile, const QString& aName, bool aFolder)
{
    if (aModuleFile.isEmpty() || aName.isEmpty())
        return QString();
    const QDir folder = QFileInfo(aModuleFile).absoluteDir();
    const QString root = folder.canonicalPath();
    if (root.isEmpty())
        return QString();
    const QFileInfo target(folder.absoluteFilePath(aName));
    const QString path = target.canonicalFilePath();
    const bool kindFits = aFolder ? target.isDir() : target.isFile();
    const QString rootWithDelimiter = root.endsWith(u'/') ? root : root + u'/';
    return kindFits && (path == root || path.startsWith(rootWithDelimiter)) ? path : QString();
}

// An http or https address with a host, as xdg-open takes it; empty otherwise.
QString webAddress(const QString& aName)
{
    const QUrl url(aName);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

void showError(const char* aKey, const std::vector<TFormatArg>& someArgs)
{
    TZorvDialogs::ShowError(t::FormattedTranslation(QString::fromLatin1(aKey), someArgs));
}

}  // namespace

void TKvRuntimeModule::DoFileCommand(int aCommand, TKvRuntimeScriptLine& aLine)
{
    if (aCommand == scSaveSessionVariable)
        SaveSessionVariables(aLine);
    else if (aCommand == scLoadSessionVariable)
        LoadSessionVariables(aLine);
    else
        ShellExecute(aLine);
}

bool TKvRuntimeModule::IsSecretVariable(const QString& aName)
{
    const QString name = aName.toLower();
    return name.endsWith(u"pwd") || name.contains(u"password");
}

QString TKvRuntimeModule::StoredVariableText(const QString& aName) const
{
    const QString value = GetSessionVariableAsString(aName);
    return IsSecretVariable(aName) && !value.isEmpty() ? TZorvProtectedStore::Protect(value) : value;
}

QString TKvRuntimeModule::VariableTextFromStore(const QString& aText)
{
    return TZorvProtectedStore::IsProtected(aText) ? TZorvProtectedStore::Unprotect(aText) : aText;
}

QString TKvRuntimeModule::SessionVariableFilename(const QString& aName) const
{
    const bool plain = !aName.isEmpty() && aName != u"." && aName != u".." &&
                       std::none_of(aName.cbegin(), aName.cend(), [](QChar c) {
                           return c == u'/' || c == u'\\' || c.unicode() < 32;
                       });
    // The session files of every project live in the same folder.
    if (!plain || IsGuidShaped(aName) || TZorvTextCompare::AsciiSame(aName, u"temp"))
        throw KalvorinRuntimeException(t::FormattedTranslation(QStringLiteral("msgInvalidFileName"), {aName}));
    return fKvRtLocalAppDataDir + aName;
}

void TKvRuntimeModule::SaveSessionVariables(TKvRuntimeScriptLine& aLine)
{
    const QString fileName = SessionVariableFilename(aLine.AsText(1));
    QStringList names;
    if (aLine.ParamCount() < 2) {
        for (const TSessionVariable& variable : fSessionVariables) {
            if (!variable.name.startsWith(u'_'))
                names.append(variable.name);
        }
    }
    for (int i = 2; i <= aLine.ParamCount(); ++i)
        names.append(aLine.AsText(i));
    // The variable of the empty name cannot be a key: as loading does, saving
    // passes it by.
    names.removeAll(QString());
    // A name is a key of the file: one that could open sections or keys of
    // its own is refused before anything is written.
    for (const QString& name : std::as_const(names)) {
        if (!TZorvMemIniFile::IsPlainKey(name))
            throw KalvorinRuntimeException(t::FormattedTranslation(QStringLiteral("msgInvalidVariableName"), {name}));
    }
    QDir().mkpath(fKvRtLocalAppDataDir);
    TZorvMemIniFile ini(fileName);
    for (const QString& name : std::as_const(names))
        ini.WriteString(kVariablesSection, name, StoredVariableText(name));
    ini.UpdateFile();
}

void TKvRuntimeModule::LoadSessionVariables(TKvRuntimeScriptLine& aLine)
{
    const TZorvMemIniFile ini(SessionVariableFilename(aLine.AsText(1)));
    QStringList names;
    if (aLine.ParamCount() < 2)
        ini.ReadSection(kVariablesSection, names);
    for (int i = 2; i <= aLine.ParamCount(); ++i)
        names.append(aLine.AsText(i));
    for (const QString& name : std::as_const(names)) {
        if (!name.isEmpty())
            SetSessionVariableAsString(name, VariableTextFromStore(ini.ReadString(kVariablesSection, name, QString())));
    }
}

void TKvRuntimeModule::ShellExecute(TKvRuntimeScriptLine& aLine)
{
    const QString operation = aLine.AsText(1);
    const QString fileName = aLine.AsText(2);
    const QString parameters = aLine.AsText(3);
    const QString folder = aLine.AsText(4);
    const auto showCmd = static_cast<qint32>(std::nearbyint(aLine.AsNumber(5)));
    if (!fShellExecuteAllowed) {
        showError("msgShellExecuteNotAllowed", {fileName});
        return;
    }
    QString target = webAddress(fileName);
    if (target.isEmpty())
        target = insideModuleFolder(fFilename, fileName, false);
    if (target.isEmpty()) {
        showError("msgFileNotFound", {fileName});
        return;
    }
    const QString workingFolder = folder.isEmpty() ? QString() : insideModuleFolder(fFilename, folder, true);
    if (!folder.isEmpty() && workingFolder.isEmpty()) {
        showError("msgPathNotFound", {folder});
        return;
    }
    if (!TZorvApplicationAccess::ShellExecute(operation, target, parameters, workingFolder, showCmd))
        showError("msgFailedToLaunch", {fileName, qint64(0)});
}
