// expect: error: (5,8): error X3003: redefinition of 'f'
// glslang crashed on this one (signal 11): the call took the prototype's
// float, the body returned a float4, and its optimizer took components of it.
float f(float4 a);
float4 f(float4 a) {
    return a;
}

float4 ps_main(float4 a : TEXCOORD0) : COLOR {
    return f(a).xxxx;
}
