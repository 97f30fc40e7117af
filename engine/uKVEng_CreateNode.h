#pragma once
// The factory that makes a node of a given class id under a parent. Topics
// are not made here: the knowledge base makes them from their id records.

#include <QtGlobal>

class DBossNode;
class DNode;

class TCreateNode {
public:
    // A new node of aClassID, bonded as the last child of aParent. aBoss is
    // the topic of the proxy kinds (null while a stream is read). Raises
    // KalvorinCreateNodeException for an id that cannot be made here.
    static DNode* CreateNode(qint32 aClassID, DNode* aParent, DBossNode* aBoss = nullptr);
};
