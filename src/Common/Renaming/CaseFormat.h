// The case a renaming rule or the list window's case command applies to a whole name.
#pragma once

enum class CaseFormat { lower, upper, title };
