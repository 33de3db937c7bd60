import sys
import fake_mlx_server

if sys.argv[1:2] != ["server"]:
    sys.exit("fake mlx_lm: only 'server'")
fake_mlx_server.run("mlx_lm", sys.argv[2:])
