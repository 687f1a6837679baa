// expect: error: X3003: redefinition of 'Enabled'
// glslang crashed on this one: a global declared again with another type.
bool Enabled;
float Enabled;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return uv.x;
}
