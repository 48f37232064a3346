// The program's resources looked up by id; the window layer gets the first two
// through TemplateSource (see ResourceTemplates).
#pragma once
#include <span>

#include "platform/base/templates.h"

// The template with this id, or null.
const DialogTemplate* FindDialogTemplate(unsigned id);
// The items of the menu bar of this menu resource (one popup for menu 130), or empty.
std::span<const MenuTemplate> FindMenuTemplate(unsigned id);
// The string of this id, or null.
const char* FindStringResource(unsigned id);
// The dialogs and the menu, for AfxRegisterTemplates.
TemplateSource ResourceTemplates();
