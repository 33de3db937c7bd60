import { QueryClient } from "@tanstack/react-query";

/** The window's query client: no retries, no refetch on focus; features set their own staleness. */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: { queries: { retry: false, refetchOnWindowFocus: false } },
  });
}
