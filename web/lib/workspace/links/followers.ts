// Others that follow link maintenance: features whose files hold links to workspace paths (mind
// maps) register here and are told of every move, also of moves from one workspace folder to
// another. Each follower runs in turn; a follower's failure is ignored.
import type { QueryClient } from "@tanstack/react-query";

/** One moved path: from `from` in `fromRoot` to `to` in `toRoot`. */
export interface RootMove {
  fromRoot: string;
  from: string;
  toRoot: string;
  to: string;
}

type Follower = (queryClient: QueryClient, moves: readonly RootMove[]) => Promise<unknown>;
const followers: Follower[] = [];

/** Registers a follower; the function returned removes it. */
export function followMoves(follower: Follower): () => void {
  followers.push(follower);
  return () => {
    const i = followers.indexOf(follower);
    if (i >= 0) followers.splice(i, 1);
  };
}

/** Tells every follower of `moves`, one after the other. */
export async function tellMoveFollowers(queryClient: QueryClient, moves: readonly RootMove[]): Promise<void> {
  if (moves.length === 0) return;
  for (const f of [...followers]) {
    try {
      await f(queryClient, moves);
    } catch {
      // one follower's failure leaves the others to run
    }
  }
}
