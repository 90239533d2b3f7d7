#pragma once
// What the shared library exports. The library is built with hidden
// visibility: only the classes and functions marked ORVANE_API make up its
// interface.
#define ORVANE_API __attribute__((visibility("default")))
