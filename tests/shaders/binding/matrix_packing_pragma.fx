// #pragma pack_matrix holds from where it stands until the next one: A is
// row_major (a row in each register), B column_major again, C row_major
// through its typedef's own modifier, under either pragma.
typedef row_major float4x2 RowMatrix;
#pragma pack_matrix(row_major)
float4x2 A : register(c2);
#pragma pack_matrix(column_major)
float4x2 B : register(c6);
RowMatrix C : register(c8);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(A[3].y, B[3].y, C[2].x, A[0].x);
}
