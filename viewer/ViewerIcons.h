#pragma once

#include <QIcon>

// The pictures of the image viewer's menu items and toolbar buttons, drawn so every button can be told apart.
namespace ViewerIcons {

// The icon of the command with this id; null for a command that shows none (the operations).
QIcon forCommand(int id);

} // namespace ViewerIcons
