/*
 * Maps the hint-type and property-name enumerations to their localisation keys by indexing a table
 * of member names and putting "str" in front. Each table holds the names in enumeration order,
 * starting from member 1. The static_asserts tie each table's length to its enumeration, so adding
 * a member without also adding its name fails to compile.
 */
#include "runtime/uKVEng_RuntimeTypes.h"

#include <array>

namespace {

// The member names without their prefix, in member order from 1.
constexpr std::array<const char16_t*, 7> kHintNames = {
    u"DataSectionDescription", u"MessageItemDescription", u"MessagesSectionDescription", u"ReportItemDescription",
    u"ReportSectionDescription", u"SummaryItemDescription", u"SummarySectionDescription",
};

// Index i holds the name of member i + 1, because keyOf subtracts one before reading the table.
constexpr std::array<const char16_t*, 48> kPropertyNames = {
    u"AntiContentTag",
    u"Author",
    u"Caption",
    u"CompetitiveItems",
    u"ContentTag",
    u"ControllingDependencyNetwork",
    u"ControllingTopic",
    u"CoreTags",
    u"DataSortMethod",
    u"DataType",
    u"DefaultValue",
    u"Description",
    u"EnableItemEditing",
    u"EnableUserItem",
    u"ExcludeFromSort",
    u"HiddenWhenHasData",
    u"ImageTagDatabase",
    u"IncludeMaxDataSatisfaction",
    u"IncludeMaxValue",
    u"IncludeMinDataSatisfaction",
    u"IncludeMinValue",
    u"IntermediatesDisplayLevel",
    u"MaxDataSatisfaction",
    u"MaxValue",
    u"MinDataSatisfaction",
    u"MinValue",
    u"OnCloseScript",
    u"OnOpenScript",
    u"Organization",
    u"PageTemplateTag",
    u"PhoneHomeDestination",
    u"PhoneHomeUrl",
    u"ProjectGuid",
    u"RankItemsByValue",
    u"RequiredNoSkipping",
    u"RuntimePassword",
    u"SectionEnableVariable",
    u"SendSessionData",
    u"SessionDataEmail",
    u"SessionDataIsRestored",
    u"ShowDevelopmentDocs",
    u"ShowPrivateDocs",
    u"SortOrder",
    u"TextTagDatabase",
    u"Title",
    u"Topic",
    u"UserEditedContent",
    u"UserItemInput",
};

// pnNone is 0 and pnLast follows the final named member, so pnLast - 1 counts the named members:
// 48 names for members 1 to 48, with pnLast equal to 49.
static_assert(kPropertyNames.size() == pnLast - 1, "one name per member between pnNone and pnLast");
static_assert(kHintNames.size() == htLast - 1, "one name per member between htNone and htLast");

template <std::size_t N>
QString keyOf(const std::array<const char16_t*, N>& aNames, int aMember)
{
    // Both pnNone or htNone (0) and pnLast or htLast (N + 1) fall outside 1..N and give an empty
    // string. So does any other value out of range. Example: pnAuthor is 2, reads aNames[1], which
    // is "Author", and returns "strAuthor".
    if (aMember < 1 || aMember > static_cast<int>(N))
        return QString();
    return QStringLiteral("str") + QString::fromUtf16(aNames[aMember - 1]);
}

}  // namespace

QString KvRuntimeHintTexts(TKvRuntimeHintTextType aType)
{
    return keyOf(kHintNames, aType);
}

QString KvRuntimePropertyNames(TKvRuntimePropertyNameType aName)
{
    return keyOf(kPropertyNames, aName);
}
