// glslang crashes on this one: a struct holding a sampler passed as a
// uniform entry parameter.
struct Textures { sampler2D s; };

float4 ps_main(uniform Textures t, float2 uv : TEXCOORD0) : COLOR {
    return tex2D(t.s, uv);
}
