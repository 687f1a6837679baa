// expect: error: in/out qualifiers are only valid on parameters
in