// A client of the test server for its own tests: call(command, params) resolves with the reply
// to that call; pushes are kept in arrival order.
import WebSocket from "ws";

/** extra is added to every call's params (a client_id, say). */
export async function openClient(url, extra = {}) {
  const ws = new WebSocket(url);
  await new Promise((resolve, reject) => (ws.once("open", resolve), ws.once("error", reject)));
  const waiting = new Map();
  const pushes = [];
  let nextId = 1;
  ws.on("message", (data) => {
    const msg = JSON.parse(data.toString());
    if (msg.event) pushes.push(msg);
    else waiting.get(msg.id)?.(msg);
  });
  const call = (command, params = {}) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      ws.send(JSON.stringify({ id, command, params: { ...params, ...extra } }));
    });
  return { ws, pushes, call };
}
