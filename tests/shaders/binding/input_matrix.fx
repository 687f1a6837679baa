// A matrix input spans consecutive semantics, a register for each column
// of the (column_major) matrix: TEXCOORD4 holds column 0, TEXCOORD5 column 1.
float4 ps_main(float4x2 m : TEXCOORD4) : COLOR
{
    return float4(m[0][0], m[3][0], m[1][1], m[3][1]);
}
