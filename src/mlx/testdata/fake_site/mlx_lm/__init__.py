# A stand-in for the MLX text-model server package.
