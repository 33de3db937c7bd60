import sys
import fake_mlx_server

fake_mlx_server.run("mlx_vlm.server", sys.argv[1:])
