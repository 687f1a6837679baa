// expect: error: (7,8): error X3003: redefinition of 'ps_main'
// glslang crashed on this one (signal 11): it typed the body's return by the
// prototype's float and the call by the body's float4, and its optimizer
// took components of the scalar that came back.
float ps_main(float4 a : TEXCOORD0) : COLOR;

float4 ps_main(float4 a : TEXCOORD0) : COLOR {
    return a;
}
