// The program's plain message box and its standard error box. Tests put a
// recorder in their place so that no box waits for a person.
#pragma once

#include <QString>
#include <functional>

namespace vidette {

enum class MessageKind { Plain, Error };
using MessageHandler = std::function<void(MessageKind kind, const QString& text)>;

// An empty handler restores the real boxes.
void SetMessageHandler(MessageHandler handler);

// A box with the text and an OK button, captioned with the application title.
void ShowPlainMessage(const QString& text);
// The box an error that no handler took ends in.
void ShowApplicationError(const QString& text);

}  // namespace vidette
