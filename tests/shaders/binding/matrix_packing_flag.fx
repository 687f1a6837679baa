// Compiled with D3DXSHADER_PACKMATRIX_ROWMAJOR: a matrix without a modifier
// is row_major, one that says column_major stays so.
float4x2 M : register(c2);
column_major float4x2 N : register(c6);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(M[3].y, M[1].x, N[3].y, N[0].x);
}
