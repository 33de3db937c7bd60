import axios, { type AxiosInstance, isAxiosError } from "axios";

import { serviceAddress } from "./addresses";

/** The share server's address when neither the caller nor the build names one. */
export const DEFAULT_SHARE_SERVER_URL = "http://127.0.0.1:8787";
/** The clear local-storage key an older set-up left the share server's token under (moved away on sight). */
export const SHARE_ACCESS_TOKEN_KEY = "access_token";
export const SHARE_TIMEOUT_MS = 10_000;

/** Where the share server's token is kept; the client reads it at each request and drops it after a 401. */
export interface ShareTokens {
  read(): Promise<string | null>;
  drop(): Promise<void>;
}

const noTokens: ShareTokens = { read: async () => null, drop: async () => {} };

/** The base URL: the caller's, else the device's or the build's address, else the local default. */
export function shareServerUrl(baseUrl?: string | null): string {
  return baseUrl?.trim() || serviceAddress("shareServer") || DEFAULT_SHARE_SERVER_URL;
}

/**
 * A JSON client of the share server: 10 s timeout, the kept token as bearer (read at each
 * request), and a 401 answer forgets that token.
 */
export function createShareClient(baseUrl?: string | null, tokens: ShareTokens = noTokens): AxiosInstance {
  const client = axios.create({
    baseURL: shareServerUrl(baseUrl),
    timeout: SHARE_TIMEOUT_MS,
    headers: { "Content-Type": "application/json" },
  });
  client.interceptors.request.use(async (config) => {
    const token = await tokens.read().catch(() => null);
    if (token) config.headers.set("Authorization", `Bearer ${token}`);
    return config;
  });
  client.interceptors.response.use(undefined, (error: unknown) => {
    if (isAxiosError(error) && error.response?.status === 401) return tokens.drop().then(() => Promise.reject(error), () => Promise.reject(error));
    return Promise.reject(error);
  });
  return client;
}
