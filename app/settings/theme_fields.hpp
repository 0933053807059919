// The seventeen editable colours of a theme, in the order and groups the theme editor shows them.
#pragma once

#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct ThemeField {
  const char* id;     // the colour's key in the theme's file form; also names its colour well
  const char* group;  // the section holding the well
  const char* name;   // the well's label
  std::string wrenfold_core::ThemeTokens::*colour;
  bool allowsOpacity;  // only the editor's line highlight and selection are see-through

  const std::string& of(const wrenfold_core::ThemeTokens& tokens) const { return tokens.*colour; }
};

const std::vector<ThemeField>& allThemeFields();

struct ThemeFieldGroup {
  std::string name;
  std::vector<const ThemeField*> fields;
};
// The distinct groups in order of first appearance, each with its fields in list order.
std::vector<ThemeFieldGroup> themeFieldGroups();

}  // namespace wren::app
