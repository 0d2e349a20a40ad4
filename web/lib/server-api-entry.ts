// The on-demand entry of ServerApi: loads the layer when first asked and answers its
// functions and CLIENT_ID by name, the same ones a direct import gives.
export type ServerApiModule = typeof import('./server-api');

let loading: Promise<ServerApiModule> | null = null;

export function loadServerApi(): Promise<ServerApiModule> {
  loading ??= import('./server-api');
  return loading;
}
