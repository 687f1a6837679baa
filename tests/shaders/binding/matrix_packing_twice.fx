// A typedef cannot pack again a type that its own typedef packed.
typedef row_major float4x4 RowMatrix;
typedef column_major RowMatrix ColumnMatrix;
ColumnMatrix M;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return M[0];
}
