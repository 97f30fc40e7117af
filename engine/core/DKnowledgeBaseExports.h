#pragma once
// What the knowledge base's JSON export writes (DKnowledgeBase::
// ExportValuesToJSON): one option per bit, bit n for the n-th member.

#include <QtGlobal>
#include <initializer_list>

enum class KV_JsonOutputOptions : int {
    joPrettyOutput,
    joIncludeID,
    joIncludeName,
    joIncludeHint,
    joIncludeTopicType,
    joIncludeData,
    joIncludeNulls,
    joIncludeConstants,
    joIncludeCalcs,
    joIncludeGoals,
    joIncludeGroups,
};

class KV_JsonOutputOptionsSet {
public:
    constexpr KV_JsonOutputOptionsSet() = default;
    constexpr KV_JsonOutputOptionsSet(std::initializer_list<KV_JsonOutputOptions> someOptions)
    {
        for (KV_JsonOutputOptions option : someOptions)
            fBits |= Bit(option);
    }

    constexpr bool Contains(KV_JsonOutputOptions anOption) const { return (fBits & Bit(anOption)) != 0; }

private:
    static constexpr quint32 Bit(KV_JsonOutputOptions anOption) { return 1u << static_cast<int>(anOption); }

    quint32 fBits = 0;
};
