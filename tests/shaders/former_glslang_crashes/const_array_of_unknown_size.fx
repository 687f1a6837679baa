// expect: error: undeclared identifier 'Count'
// glslang crashed on this one: a const array sized by an expression of
// names it does not know, given an initializer.
const float Weights[Count + Extra] = { 0.25 };

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return Weights[0];
}
