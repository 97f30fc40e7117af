#pragma once
// Enumerations and codes of the runtime module: how a property's value is
// shown and edited, which description an object shows as its hint, the names
// of properties with their localisation keys, the status codes of a page's
// items and the stream types of sections. Stored values are one byte each.

#include <QString>
#include <QtGlobal>

enum TKvRuntimeValueType : quint8 {
    rvtNone,
    rvtString,
    rvtInteger,
    rvtFloat,
    rvtGoalValue,
    rvtDataSufficiency,
    rvtBoolean,
    rvtTopic,
    rvtGoalCalc,
    rvtGroup,
    rvtGoal,
    rvtCalc,
    rvtVar,
    rvtTag,
    rvtTopicTag,
    rvtDataType,
    rvtFilename,
    rvtTextTagDb,
    rvtImageTagDb,
    rvtCoreTagDb,
    rvtSortOrder,
    rvtDataSortMethod,
    rvtGuid,
    rvtSessionRestore,
    rvtPhoneHomeAction,
};

enum TKvRuntimeHintTextType : quint8 {
    htNone,
    htDataSectionDescription,
    htMessageItemDescription,
    htMessagesSectionDescription,
    htReportItemDescription,
    htReportSectionDescription,
    htSummaryItemDescription,
    htSummarySectionDescription,
    htLast,
};

// Members 1 to 48 in alphabetical order; neither pnNone nor pnLast has a name.
enum TKvRuntimePropertyNameType : quint8 {
    pnNone,
    pnAntiContentTag,
    pnAuthor,
    pnCaption,
    pnCompetitiveItems,
    pnContentTag,
    pnControllingDependencyNetwork,
    pnControllingTopic,
    pnCoreTags,
    pnDataSortMethod,
    pnDataType,
    pnDefaultValue,
    pnDescription,
    pnEnableItemEditing,
    pnEnableUserItem,
    pnExcludeFromSort,
    pnHiddenWhenHasData,
    pnImageTagDatabase,
    pnIncludeMaxDataSatisfaction,
    pnIncludeMaxValue,
    pnIncludeMinDataSatisfaction,
    pnIncludeMinValue,
    pnIntermediatesDisplayLevel,
    pnMaxDataSatisfaction,
    pnMaxValue,
    pnMinDataSatisfaction,
    pnMinValue,
    pnOnCloseScript,
    pnOnOpenScript,
    pnOrganization,
    pnPageTemplateTag,
    pnPhoneHomeDestination,
    pnPhoneHomeUrl,
    pnProjectGuid,
    pnRankItemsByValue,
    pnRequiredNoSkipping,
    pnRuntimePassword,
    pnSectionEnableVariable,
    pnSendSessionData,
    pnSessionDataEmail,
    pnSessionDataIsRestored,
    pnShowDevelopmentDocs,
    pnShowPrivateDocs,
    pnSortOrder,
    pnTextTagDatabase,
    pnTitle,
    pnTopic,
    pnUserEditedContent,
    pnUserItemInput,
    pnLast,
};

// The localisation key of a hint type ("strDataSectionDescription"); empty
// for htNone and htLast.
QString KvRuntimeHintTexts(TKvRuntimeHintTextType aType);
// The localisation key of a property name ("strAntiContentTag"); empty for
// pnNone and pnLast.
QString KvRuntimePropertyNames(TKvRuntimePropertyNameType aName);

// The status of an item on its section's page; stSelected is added for the
// current item.
constexpr qint32 stMessage = 1;
constexpr qint32 stSummary = 2;
constexpr qint32 stReport = 3;
constexpr qint32 stNoData = 4;
constexpr qint32 stHasData = 5;
constexpr qint32 stIgnoredData = 6;
constexpr qint32 stSkippedData = 7;
constexpr qint32 stSelected = 100;

// The type that begins each section record of a module file.
enum TKvRuntimeSectionStreamType : qint32 {
    rstMessage = 0,
    rstData = 1,
    rstSummary = 2,
    rstReportBuilder = 3,
};
