/*
 * Walks three versions of one element tree in step and, in the edited one, puts back the file's
 * attribute values that the user didn't change. Siblings are paired by a key with a running
 * number, so the walk doesn't depend on their order as long as the keys differ. An element without
 * a partner in both other trees stays as edited, with everything below it.
 */
#include "quillon/designer/unedited_values.h"

#include <QDomNamedNodeMap>
#include <QHash>

namespace quillon {
namespace {

// What identifies an element among its siblings.
QString KeyOf(const QDomElement& e) {
  // The name wins over the section type when an element has both.
  for (const char* attribute : {"report:name", "report:section-type"})
    if (e.hasAttribute(attribute))
      return e.tagName() + '|' + attribute + '|' + e.attribute(attribute);
  return e.tagName();
}

// The children by key; repeated keys get their place appended.
QHash<QString, QDomElement> ChildrenByKey(const QDomElement& parent) {
  QHash<QString, QDomElement> children;
  QHash<QString, int> seen;
  for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
    const QString key = KeyOf(c);
    // Numbers count from 0 for each key: two plain "b" children become "b#0" and "b#1".
    children.insert(key + '#' + QString::number(seen[key]++), c);
  }
  return children;
}

}  // namespace

void KeepUneditedValues(const QDomElement& original, const QDomElement& loaded,
                        QDomElement& edited) {
  const QDomNamedNodeMap attributes = edited.attributes();
  // The map is live, but setAttribute() here replaces the value of an existing name, so the count
  // stays the same.
  for (int i = 0; i < attributes.count(); ++i) {
    const QString name = attributes.item(i).nodeName();
    if (original.hasAttribute(name) && loaded.hasAttribute(name) &&
        loaded.attribute(name) == edited.attribute(name))
      edited.setAttribute(name, original.attribute(name));
  }
  const QHash<QString, QDomElement> originals = ChildrenByKey(original),
                                    loadeds = ChildrenByKey(loaded);
  QHash<QString, int> seen;
  for (QDomElement c = edited.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
    const QString key = KeyOf(c);
    const QString place = key + '#' + QString::number(seen[key]++);
    const auto o = originals.find(place), l = loadeds.find(place);
    if (o != originals.end() && l != loadeds.end()) KeepUneditedValues(*o, *l, c);
  }
}

}  // namespace quillon
