// Notes in groups that #if skips: the preprocessor reads no token there,
// and a directive inside a comment is none.
#if 0
It's the old version; don't use it. "An unclosed quote
@ $ ` 'x
/* a comment that holds
#endif
*/
#endif
#ifndef NOT_DEFINED
#else
#error Can't be compiled
#endif
float4 ps_main(float2 uv : TEXCOORD1) : COLOR { return float4(uv.yx, 0, 1); }
