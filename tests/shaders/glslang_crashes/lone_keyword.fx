// glslang crashes on this one: a file that holds a lone keyword.
in