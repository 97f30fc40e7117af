// The data link a topic owns. It is made on first use, as the link a topic
// would have had since it was made, so a topic that never uses one costs a
// single pointer.

#include "engine/core/DBossNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_DbLink.h"

TDbLinkInfo* DBossNode::DbLink() const
{
    if (!fDbLink)
        fDbLink = TDbLinkInfo::MakeUnused(const_cast<DBossNode*>(this));
    return fDbLink.get();
}

void DBossNode::ClearDbLink()
{
    DbLink()->Clear();
    if (fDbLink->IsUnused())
        fDbLink.reset();
}

void DBossNode::ReleaseDbLink()
{
    if (fDbLink) {
        fDbLink->Release();
        fDbLink.reset();
    } else if (DVarNode* variable = AsVariable(this)) {
        // What a link freed with its topic does to the variable's value.
        variable->SetValue(nullptr);
    }
}
