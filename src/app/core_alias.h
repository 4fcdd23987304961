// The program's own folders (app, listing, view, export) name the platform-free core by one
// short name; the core and the UI layer spell it out.
#pragma once

namespace spisator::core {}
namespace core = spisator::core;
