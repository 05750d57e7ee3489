#pragma once

// The window border of working text: GBK bytes in, QString out, and back.

#include <QString>
#include <string>
#include <string_view>

#include "web/text_primitives.h"

namespace morvane {

inline QString QtText(std::string_view work_text) {
  return QString::fromStdU16String(WideFromAnsi(work_text));
}

inline std::string WorkTextOf(const QString& text) { return AnsiFromWide(text.toStdU16String()); }

// Source literals are UTF-8.
inline QString QtTextFromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The one way to make a QString from a literal of the source.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Text for a menu item or a group box title, shown as it stands: a single "&" would mark the
// next character as a keyboard mnemonic and vanish from the caption.
inline QString LiteralCaption(QString text) { return text.replace(u'&', Text("&&")); }

// The text a caption made by LiteralCaption shows.
inline QString ShownCaption(QString caption) { return caption.replace(Text("&&"), Text("&")); }

// Gives a control its design name, by which the handlers' tests and the layout find it.
template <typename Object>
Object* Named(Object* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

}  // namespace morvane
