import { Board } from "./board/Board";

export function App() {
  return <Board />;
}
