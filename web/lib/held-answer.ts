// A read whose answer waits for other answers before it is shown. Pushes come in order with the
// answers on the one socket, so a change pushed after this answer came is newer than it: it is
// laid over the held answer as it comes, as the view lays it over what it shows. Without
// this, the answer taken later puts back what the push had changed.
import { EVENTS } from "@/lib/constants";

export interface HeldAnswer<T> {
  /** The answer with every change pushed since it came; stops following pushes. Taken also
   *  when the answer is dropped. */
  take(): T;
}

/** Answers the read's answer held: `lay` answers the value after one push of `event`. */
export function holdAnswer<T>(read: Promise<T>, lay: (value: T, detail: unknown) => T, event: string = EVENTS.DATA_CHANGED): Promise<HeldAnswer<T>> {
  return read.then((answer) => {
    let value = answer;
    let following = true;
    const onChange = (e: Event) => {
      value = lay(value, (e as CustomEvent).detail);
    };
    window.addEventListener(event, onChange);
    return {
      take() {
        if (following) {
          following = false;
          window.removeEventListener(event, onChange);
        }
        return value;
      },
    };
  });
}

/** A settled held answer as a settled answer, taken (a refusal as it is). */
export function takeSettled<T>(result: PromiseSettledResult<HeldAnswer<T>>): PromiseSettledResult<T> {
  return result.status === "fulfilled" ? { status: "fulfilled", value: result.value.take() } : result;
}

/** The held answer, taken, beside another answer it waits for; taken also when that one is refused. */
export async function takeAlong<T, R>(held: Promise<HeldAnswer<T>>, other: Promise<R>): Promise<[T, R]> {
  try {
    const [answer, got] = await Promise.all([held, other]);
    return [answer.take(), got];
  } catch (err) {
    void held.then((h) => h.take(), () => {});
    throw err;
  }
}
