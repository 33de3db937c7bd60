import axios, { type AxiosInstance, isAxiosError } from "axios";

import { serviceAddress } from "./addresses";

/** The share server's address when neither the caller nor the build names one. */
export const DEFAULT_SHARE_SERVER_URL = "http://127.0.0.1:8787";
/** The local-storage key of the share server's access token (written outside the front end). */
export const SHARE_ACCESS_TOKEN_KEY = "access_token";
export const SHARE_TIMEOUT_MS = 10_000;

function readAccessToken(): string | null {
  try {
    return localStorage.getItem(SHARE_ACCESS_TOKEN_KEY);
  } catch {
    return null;
  }
}

function dropAccessToken(): void {
  try {
    localStorage.removeItem(SHARE_ACCESS_TOKEN_KEY);
  } catch {
    // storage unavailable: nothing to drop
  }
}

/** The base URL: the caller's, else the device's or the build's address, else the local default. */
export function shareServerUrl(baseUrl?: string | null): string {
  return baseUrl?.trim() || serviceAddress("shareServer") || DEFAULT_SHARE_SERVER_URL;
}

/**
 * A JSON client of the share server: 10 s timeout, the stored access token as bearer
 * (read at each request), and a 401 answer forgets that token.
 */
export function createShareClient(baseUrl?: string | null): AxiosInstance {
  const client = axios.create({
    baseURL: shareServerUrl(baseUrl),
    timeout: SHARE_TIMEOUT_MS,
    headers: { "Content-Type": "application/json" },
  });
  client.interceptors.request.use((config) => {
    const token = readAccessToken();
    if (token) config.headers.set("Authorization", `Bearer ${token}`);
    return config;
  });
  client.interceptors.response.use(undefined, (error: unknown) => {
    if (isAxiosError(error) && error.response?.status === 401) dropAccessToken();
    return Promise.reject(error);
  });
  return client;
}
